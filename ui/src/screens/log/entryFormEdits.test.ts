import { describe, expect, it } from "vitest";
import type { EntryFields, EntryFormView } from "../../api/entries";
import {
  withClient,
  withDescriptionFilled,
  withTicked,
} from "./entryFormEdits";

const typed: EntryFields = {
  date: "2025-03-05",
  clientId: "c-old",
  rateId: "c-old-rate",
  description: "Typed text",
  hours: "1",
  minutes: "30",
  miles: "",
  ticked: ["i-parking"],
  notes: "",
};

const clients: EntryFormView["clients"] = [
  {
    id: "c-acme",
    name: "Acme Ltd",
    newEntryDescription: "Garden maintenance",
    rates: [
      { id: "r-standard", label: "Standard — £50.00/hr" },
      { id: "r-weekend", label: "Weekend — £80.00/hr" },
    ],
    items: [{ id: "i-parking", description: "Parking", amount: "£2.50" }],
  },
  {
    id: "c-norate",
    name: "Norate Ltd",
    newEntryDescription: "Care of Norate Ltd",
    rates: [],
    items: [],
  },
];

function view(
  kind: "time" | "mileage",
  id: string,
): Pick<EntryFormView, "kind" | "id" | "clients" | "mileageDescription"> {
  return { kind, id, clients, mileageDescription: "Mileage at 45p per mile" };
}

describe("choosing a client", () => {
  it.each([
    {
      case: "a new time entry takes the client's description and first rate",
      kind: "time",
      id: "",
      clientId: "c-acme",
      expected: { description: "Garden maintenance", rateId: "r-standard" },
    },
    {
      case: "a new time entry for a client without rates has no rate",
      kind: "time",
      id: "",
      clientId: "c-norate",
      expected: { description: "Care of Norate Ltd", rateId: "" },
    },
    {
      case: "a new time entry back on “Select client…” keeps the typed text",
      kind: "time",
      id: "",
      clientId: "",
      expected: {},
    },
    {
      case: "an existing time entry changes only the client",
      kind: "time",
      id: "t-1",
      clientId: "c-acme",
      expected: {},
    },
    {
      case: "a new mileage entry changes only the client",
      kind: "mileage",
      id: "",
      clientId: "c-acme",
      expected: {},
    },
  ] as const)("$case", ({ kind, id, clientId, expected }) => {
    expect(withClient(typed, clientId, view(kind, id))).toEqual({
      ...typed,
      clientId,
      ...expected,
    });
  });
});

describe("leaving the description", () => {
  it.each([
    {
      case: "blank mileage takes the mileage description",
      kind: "mileage",
      clientId: "",
      description: "  ",
      expected: "Mileage at 45p per mile",
    },
    {
      case: "blank time takes the chosen client's description",
      kind: "time",
      clientId: "c-acme",
      description: "",
      expected: "Garden maintenance",
    },
    {
      case: "blank time without a client stays blank",
      kind: "time",
      clientId: "",
      description: " ",
      expected: " ",
    },
    {
      case: "typed text stays",
      kind: "mileage",
      clientId: "c-acme",
      description: "Drive to the depot",
      expected: "Drive to the depot",
    },
  ] as const)("$case", ({ kind, clientId, description, expected }) => {
    const fields = { ...typed, clientId, description };
    // Existing and new entries are filled alike.
    for (const id of ["", "t-1"]) {
      expect(withDescriptionFilled(fields, view(kind, id))).toEqual({
        ...fields,
        description: expected,
      });
    }
  });
});

describe("ticking a charge", () => {
  it("adds and removes one id, leaving the others ticked", () => {
    const ticked = withTicked(typed, "i-travel", true);
    expect(ticked.ticked).toEqual(["i-parking", "i-travel"]);
    expect(withTicked(ticked, "i-travel", true).ticked).toEqual([
      "i-parking",
      "i-travel",
    ]);
    expect(withTicked(ticked, "i-parking", false).ticked).toEqual(["i-travel"]);
  });
});

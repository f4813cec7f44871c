// The server's guards, asked directly over HTTP without a browser.
import { request } from "node:http";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { type Brindle, startBrindle } from "./support/brindle";

interface Answer {
  status: number;
  headers: Record<string, string | string[] | undefined>;
  body: string;
}

function send(
  brindle: Brindle,
  method: string,
  path: string,
  headers: Record<string, string>,
): Promise<Answer> {
  return new Promise((resolve, reject) => {
    const req = request(
      {
        host: "127.0.0.1",
        port: brindle.port,
        method,
        path,
        headers: { "content-type": "application/json", ...headers },
      },
      (res) => {
        let body = "";
        res.setEncoding("utf8");
        res.on("data", (chunk: string) => (body += chunk));
        res.on("end", () =>
          resolve({ status: res.statusCode ?? 0, headers: res.headers, body }),
        );
      },
    );
    req.on("error", reject);
    if (method !== "GET") req.write("{}");
    req.end();
  });
}

let brindle: Brindle;
let cookie: string;
let host: string;

beforeAll(async () => {
  brindle = await startBrindle();
  host = `127.0.0.1:${brindle.port}`;
  const tokenUrl = new URL(brindle.url);
  const answer = await send(
    brindle,
    "GET",
    tokenUrl.pathname + tokenUrl.search,
    {
      host,
    },
  );
  const setCookie = answer.headers["set-cookie"] ?? [];
  const first = Array.isArray(setCookie) ? setCookie[0] : setCookie;
  if (!first) throw new Error("the printed address set no cookie");
  cookie = first.split(";")[0]!;
});

afterAll(async () => {
  await brindle?.stop();
});

describe("API guards", () => {
  const cases = [
    {
      name: "a foreign Host is refused (DNS rebinding)",
      method: "GET",
      path: "/api/frame",
      headers: () => ({ host: `evil.example:${brindle.port}`, cookie }),
      status: 403,
    },
    {
      name: "a request without the cookie is refused",
      method: "GET",
      path: "/api/frame",
      headers: () => ({ host }),
      status: 401,
    },
    {
      name: "a wrong cookie is refused",
      method: "GET",
      path: "/api/frame",
      headers: () => ({ host, cookie: cookie.split("=")[0] + "=forged" }),
      status: 401,
    },
    {
      name: "a state-changing request from another site is refused",
      method: "POST",
      path: "/api/store/open",
      headers: () => ({ host, cookie, origin: "http://evil.example" }),
      status: 403,
    },
    {
      name: "the cookie opens the API",
      method: "GET",
      path: "/api/frame",
      headers: () => ({ host, cookie }),
      status: 200,
    },
    {
      name: "localhost is the same server",
      method: "GET",
      path: "/api/frame",
      headers: () => ({ host: `localhost:${brindle.port}`, cookie }),
      status: 200,
    },
    {
      name: "a state-changing request from the page itself goes through",
      method: "POST",
      path: "/api/store/open",
      headers: () => ({ host, cookie, origin: brindle.origin }),
      status: 200,
    },
  ];

  it.each(cases)("$name", async ({ method, path, headers, status }) => {
    const answer = await send(brindle, method, path, headers());
    expect(answer.status).toBe(status);
    if (status >= 400 && path.startsWith("/api/")) {
      const body = JSON.parse(answer.body) as {
        error?: { code?: unknown; message?: unknown };
      };
      expect(typeof body.error?.code).toBe("string");
      expect(typeof body.error?.message).toBe("string");
    }
  });

  it("sets the cookie HttpOnly and SameSite=Strict", async () => {
    const tokenUrl = new URL(brindle.url);
    const answer = await send(
      brindle,
      "GET",
      tokenUrl.pathname + tokenUrl.search,
      {
        host,
      },
    );
    const setCookie = String(answer.headers["set-cookie"]);
    expect(setCookie).toMatch(/HttpOnly/i);
    expect(setCookie).toMatch(/SameSite=Strict/i);
  });
});

import { request } from "./client";
import { withLease } from "./lease";

/** The company profile screen's working copy, as text (the year start as numbers). */
export interface CompanyFields {
  name: string;
  email: string;
  line1: string;
  line2: string;
  town: string;
  county: string;
  postcode: string;
  country: string;
  paymentTerms: string;
  signoffMessage: string;
  emailSignature: string;
  bankName: string;
  sortCode: string;
  accountNumber: string;
  fyMonth: number;
  fyDay: number;
}

export interface CompanyProfileView {
  form: CompanyFields;
  /** The stored logo as a data URL; empty when there is none. */
  logoDataUrl: string;
  /** A picked file larger than `bytes` is refused with `message` before it is read. */
  logoLimit: { bytes: number; message: string };
}

export async function getCompanyProfile(): Promise<CompanyProfileView> {
  return request<CompanyProfileView>("GET", "/api/company");
}

/** Saves the working copy; `logoDataUrl` is empty for no logo. */
export async function saveCompanyProfile(
  fields: CompanyFields,
  logoDataUrl: string,
  ticket: string | undefined,
): Promise<void> {
  await request<unknown>(
    "PUT",
    "/api/company",
    { ...fields, logoDataUrl },
    withLease(ticket),
  );
}

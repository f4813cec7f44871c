// The one place that talks HTTP to the Brindle server. Every failure becomes
// an ApiError whose message is the text a screen shows.

export class ApiError extends Error {
  readonly code: string;
  readonly status: number;

  constructor(code: string, message: string, status: number) {
    super(message);
    this.name = "ApiError";
    this.code = code;
    this.status = status;
  }
}

const unreachableMessage =
  "Brindle could not reach its server. Check that Brindle is still running.";

interface ErrorAnswer {
  error: { code: string; message: string };
}

function isErrorAnswer(value: unknown): value is ErrorAnswer {
  if (typeof value !== "object" || value === null || !("error" in value)) {
    return false;
  }
  const error: unknown = value.error;
  return (
    typeof error === "object" &&
    error !== null &&
    "code" in error &&
    typeof error.code === "string" &&
    "message" in error &&
    typeof error.message === "string"
  );
}

async function readJson(response: Response): Promise<unknown> {
  const text = await response.text();
  if (text === "") return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

type Method = "GET" | "POST" | "PUT" | "DELETE";

export interface RequestOptions {
  /** Sent beside the JSON headers, e.g. an editor's lease ticket. */
  headers?: Readonly<Record<string, string>>;
  /** Lets the request outlive the page, for a report sent as the page goes away. */
  keepalive?: boolean;
}

export async function request<T>(
  method: Method,
  path: string,
  body?: unknown,
  options: RequestOptions = {},
): Promise<T> {
  const hasBody = method !== "GET";
  const init: RequestInit = {
    method,
    credentials: "same-origin",
    headers: {
      ...options.headers,
      Accept: "application/json",
      ...(hasBody ? { "Content-Type": "application/json" } : {}),
    },
    body: hasBody ? JSON.stringify(body ?? {}) : undefined,
    keepalive: options.keepalive,
  };
  return send<T>(path, init);
}

/** Sends a file as the body of a POST, as it is, and reads the JSON answer as request() does. */
export async function uploadFile<T>(path: string, file: Blob): Promise<T> {
  return send<T>(path, {
    method: "POST",
    credentials: "same-origin",
    headers: {
      Accept: "application/json",
      "Content-Type": "application/octet-stream",
    },
    body: file,
  });
}

/** Fetches and reads the JSON answer: the answer on success, else an ApiError with the server's
 * code and message (or a generic one, or "unreachable" when nothing answered). */
async function send<T>(path: string, init: RequestInit): Promise<T> {
  let response: Response;
  try {
    response = await fetch(path, init);
  } catch {
    throw new ApiError("unreachable", unreachableMessage, 0);
  }
  const answer = await readJson(response);
  if (response.ok) return answer as T;
  if (isErrorAnswer(answer)) {
    throw new ApiError(
      answer.error.code,
      answer.error.message,
      response.status,
    );
  }
  throw new ApiError(
    "http_" + response.status,
    `Something went wrong (HTTP ${response.status}).`,
    response.status,
  );
}

export function toApiError(error: unknown): ApiError {
  if (error instanceof ApiError) return error;
  return new ApiError("unexpected", "Something went wrong.", 0);
}

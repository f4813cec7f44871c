import type { ApiError } from "../api/client";

/** The message of a view that could not be fetched; the screen keeps what it last showed. */
export function ViewError({ error }: { error: ApiError | undefined }) {
  if (!error) return null;
  return (
    <p className="view-error" role="alert">
      {error.message}
    </p>
  );
}

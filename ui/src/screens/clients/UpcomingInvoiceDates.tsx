import { type ReactNode, useEffect, useState } from "react";
import {
  getUpcomingInvoiceDates,
  type InvoiceCycleForm,
} from "../../api/clients";
import { toApiError } from "../../api/client";

/**
 * The next invoice dates of the cycle as typed, asked of the server on every
 * change; `children` (the calendar controls) come below a rule.
 */
export function UpcomingInvoiceDates({
  cycle,
  children,
}: {
  cycle: InvoiceCycleForm;
  children?: ReactNode;
}) {
  const { frequency, anchorDay, anchorMonth } = cycle;
  const [dates, setDates] = useState<string[]>([]);
  const [error, setError] = useState<string | undefined>(undefined);

  useEffect(() => {
    let current = true;
    getUpcomingInvoiceDates({ frequency, anchorDay, anchorMonth }).then(
      (answer) => {
        if (!current) return;
        setDates(answer);
        setError(undefined);
      },
      (failure: unknown) => {
        if (!current) return;
        setDates([]);
        setError(toApiError(failure).message);
      },
    );
    return () => {
      current = false;
    };
  }, [frequency, anchorDay, anchorMonth]);

  return (
    <div className="client-upcoming">
      <p className="client-upcoming__title">Upcoming invoice dates</p>
      {error !== undefined ? (
        <p className="client-upcoming__error">{error}</p>
      ) : (
        <ul className="client-upcoming__dates">
          {dates.map((date) => (
            <li key={date} className="client-upcoming__date">
              {date}
            </li>
          ))}
        </ul>
      )}
      {children}
    </div>
  );
}

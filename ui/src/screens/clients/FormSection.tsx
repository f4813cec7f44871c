import { type ReactNode, useId } from "react";

/** A captioned part of the client form; its card (or cards) below the caption. */
export function FormSection({
  title,
  children,
}: {
  title: string;
  children: ReactNode;
}) {
  const id = useId();
  return (
    <section className="client-section" aria-labelledby={id}>
      <h2 id={id} className="client-section__title">
        {title}
      </h2>
      {children}
    </section>
  );
}

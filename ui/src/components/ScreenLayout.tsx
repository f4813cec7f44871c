import type { ReactNode } from "react";
import "./ScreenLayout.css";

/** The common shape of a screen: its title heading, then its content. */
export function ScreenLayout({
  title,
  children,
}: {
  title: string;
  children?: ReactNode;
}) {
  return (
    <div className="screen">
      <h1 className="screen__title">{title}</h1>
      {children}
    </div>
  );
}

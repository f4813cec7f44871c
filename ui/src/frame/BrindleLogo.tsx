import logo from "../../public/favicon.svg?raw";
import "./BrindleLogo.css";

/**
 * Brindle's logo drawn from its vector source, which comes with the script:
 * no image to fetch or decode before the first screen can show it.
 */
export function BrindleLogo({ className }: { className: string }) {
  return (
    <span
      className={`brindle-logo ${className}`}
      aria-hidden="true"
      dangerouslySetInnerHTML={{ __html: logo }}
    />
  );
}

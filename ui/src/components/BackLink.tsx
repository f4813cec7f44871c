import { Icon } from "./Icon";
import { Link } from "./Link";

/** The arrow at the head of a screen that leads back to `to`; `label` names it ("Back to Settings"). */
export function BackLink({
  to,
  label,
  size = 20,
  className = "icon-button",
}: {
  to: string;
  label: string;
  size?: number;
  className?: string;
}) {
  return (
    <Link to={to} className={className} aria-label={label}>
      <Icon name="arrowLeft" size={size} />
    </Link>
  );
}

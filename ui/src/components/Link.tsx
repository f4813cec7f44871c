import type { AnchorHTMLAttributes, MouseEvent } from "react";
import { useNavigate } from "../frame/navigation";

type LinkProps = Omit<AnchorHTMLAttributes<HTMLAnchorElement>, "href"> & {
  to: string;
  replace?: boolean;
};

/** A real link whose plain left click navigates inside the page. */
export function Link({ to, replace, onClick, ...anchor }: LinkProps) {
  const navigate = useNavigate();

  const handleClick = (event: MouseEvent<HTMLAnchorElement>) => {
    onClick?.(event);
    const opensElsewhere =
      event.button !== 0 ||
      event.metaKey ||
      event.ctrlKey ||
      event.shiftKey ||
      event.altKey ||
      (anchor.target !== undefined && anchor.target !== "_self") ||
      anchor.download !== undefined;
    if (event.defaultPrevented || opensElsewhere) return;
    event.preventDefault();
    navigate(to, { replace });
  };

  return <a {...anchor} href={to} onClick={handleClick} />;
}

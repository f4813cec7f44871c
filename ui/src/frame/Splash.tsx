import { type KeyboardEvent, useEffect, useRef, useState } from "react";
import { BrindleLogo } from "./BrindleLogo";
import "./Splash.css";

// Kept in sessionStorage: it survives reloads of this window and is gone
// when the window closes, so each launch greets the user once.
const dismissedKey = "brindle-splash-dismissed";

function wasDismissed(): boolean {
  try {
    return window.sessionStorage.getItem(dismissedKey) === "1";
  } catch {
    return false;
  }
}

function rememberDismissed(): void {
  try {
    window.sessionStorage.setItem(dismissedKey, "1");
  } catch {
    // Without session storage the splash simply returns on the next load.
  }
}

export function Splash({ version }: { version: string }) {
  const [visible, setVisible] = useState(() => !wasDismissed());
  const splashRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (visible) splashRef.current?.focus();
  }, [visible]);

  if (!visible) return null;

  const dismiss = () => {
    rememberDismissed();
    setVisible(false);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== "Enter" && event.key !== " ") return;
    event.preventDefault();
    dismiss();
  };

  return (
    <div
      ref={splashRef}
      className="splash"
      role="button"
      tabIndex={0}
      onClick={dismiss}
      onKeyDown={onKeyDown}
    >
      <BrindleLogo className="splash__logo" />
      <h1 className="splash__title">Welcome to Brindle</h1>
      <p className="splash__version">{`Version ${version}`}</p>
      <p className="splash__hint">Tap anywhere to continue</p>
    </div>
  );
}

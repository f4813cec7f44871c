import { useEffect, useRef, useState } from "react";
import { finishBrowserConnect } from "../../api/google";
import { useNavigate, useRoute } from "../../frame/navigation";
import { paths } from "../../frame/paths";
import "./OAuthCallbackScreen.css";

/** Where a browser sign-in comes back from Google: finishes it, then shows Connections. */
export function OAuthCallbackScreen() {
  const { query } = useRoute();
  const navigate = useNavigate();
  const [error, setError] = useState<string>();
  const code = query.get("code");
  const declined = query.get("error");
  // Once per opening, even when the effect runs twice in development.
  const started = useRef(false);

  useEffect(() => {
    if (started.current) return;
    started.current = true;
    finishBrowserConnect(code, declined).then(
      () => navigate(paths.connections(), { replace: true }),
      (failure: unknown) =>
        setError(
          (failure instanceof Error && failure.message) ||
            "Something went wrong.",
        ),
    );
  }, [code, declined, navigate]);

  return (
    <main className="oauth-callback">
      <h1 className="oauth-callback__title">Signing in</h1>
      {error === undefined ? (
        <p className="oauth-callback__working">
          Connecting your Google account…
        </p>
      ) : (
        <div className="oauth-callback__failed">
          <p className="oauth-callback__error" role="alert">
            {error}
          </p>
          <button
            type="button"
            className="oauth-callback__back"
            onClick={() => navigate(paths.connections())}
          >
            Back to Connections
          </button>
        </div>
      )}
    </main>
  );
}

import { useLiveView } from "../../api/liveView";
import { getAbout } from "../../api/settings";
import { getUpdate, type UpdateView } from "../../api/update";
import { BackLink } from "../../components/BackLink";
import { ViewError } from "../../components/ViewError";
import { paths } from "../../frame/paths";
import "./About.css";

function updatesLine(update: UpdateView): string {
  if (!update.checks) {
    return "Updates come from your system's package manager; Brindle does not look for them itself.";
  }
  if (update.notice) return `Version ${update.notice.version} is available.`;
  return "Brindle looks for a newer version when it starts and every hour.";
}

/** Brindle's identity, version and licence, on the header's dark colour. */
export function AboutScreen() {
  const live = useLiveView(getAbout, []);
  const about = live.data;
  const update = useLiveView(getUpdate, []).data;
  return (
    <div className="about">
      <header className="about__header">
        <BackLink
          to={paths.settings()}
          label="Back to Settings"
          className="icon-button about__back"
        />
        <h1 className="about__title">About</h1>
      </header>
      <div className="about__body">
        <img
          className="about__logo"
          src="/brindle-logo.png"
          alt=""
          width={128}
          height={128}
        />
        <h2 className="about__name">Brindle</h2>
        <p className="about__version">Version {about?.version ?? "\u00a0"}</p>
        {update && <p className="about__updates">{updatesLine(update)}</p>}
        <p className="about__summary">
          A personal time tracking and invoicing app. Local{"\u2011"}first, no
          account required.
        </p>
        <p className="about__dedication">
          For my father, who kept his accounts in a shoebox and his promises to
          the day.
        </p>
        <ViewError error={live.error} />
        {about && (
          <section className="about__licence" aria-labelledby="about-licence">
            <h3 id="about-licence" className="about__licence-title">
              The Unlicense
            </h3>
            <pre className="about__licence-text">{about.licence}</pre>
          </section>
        )}
      </div>
    </div>
  );
}

import { type FrameView, getFrame } from "../api/frame";
import { useLiveView } from "../api/liveView";
import { shownLogo } from "./logo";
import "./Header.css";

const liveTables = ["companyProfile"];

export function Header({ initial }: { initial: FrameView }) {
  const { data } = useLiveView(getFrame, liveTables, { initial });
  const name = data?.companyName?.trim() ?? "";
  const logo = shownLogo(data?.logoDataUrl);

  return (
    <header className="header">
      {logo && (
        <img
          className="header__logo"
          src={logo}
          alt={name === "" ? "Company logo" : ""}
          width={48}
          height={48}
        />
      )}
      <div className="header__identity">
        {name !== "" && <div className="header__name">{name}</div>}
        <div className="header__powered">Powered by Brindle</div>
      </div>
    </header>
  );
}

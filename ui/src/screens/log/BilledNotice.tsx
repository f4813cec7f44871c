import type { BilledNotice as Notice } from "../../api/entries";
import { useNavigate } from "../../frame/navigation";
import { paths } from "../../frame/paths";

/** Why a billed entry cannot be changed, with the way to its invoice. */
export function BilledNotice({ billed }: { billed: Notice }) {
  const navigate = useNavigate();
  return (
    <div className="entry-billed" role="status">
      <p className="entry-billed__text">{billed.notice}</p>
      <button
        type="button"
        className="entry-billed__link"
        onClick={() => navigate(paths.invoice(billed.invoiceId))}
      >
        View invoice
      </button>
    </div>
  );
}

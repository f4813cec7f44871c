import type { Sa103Figures } from "../../api/reports";
import { Icon } from "../../components/Icon";
import { YearClosing } from "./YearClosing";

/**
 * The SA103 figures on a cash basis (the snapshot's once the year is closed),
 * with the year-closing controls at its foot.
 */
export function Sa103Section({
  figures,
  label,
  reopenText,
  onReopenText,
}: {
  figures: Sa103Figures;
  label: string;
  reopenText: string;
  onReopenText: (text: string) => void;
}) {
  return (
    <>
      {figures.closed && (
        <div className="report-notice" role="status">
          <Icon name="lock" size={16} className="report-notice__icon" />
          <p>
            <strong>{figures.closed.notice}</strong> Figures below are from the
            snapshot taken at close. Entries in this year are locked from
            editing.
          </p>
        </div>
      )}
      <p className="report-intro">{figures.intro}</p>
      {figures.yearNote !== null && (
        <div className="report-notice" role="note">
          <Icon name="info" size={16} className="report-notice__icon" />
          <p>{figures.yearNote}</p>
        </div>
      )}

      <div className="sa103-columns" aria-hidden="true">
        <span className="sa103-columns__amount">{figures.columns.amount}</span>
        <span className="sa103-whole">{figures.columns.wholePounds}</span>
      </div>
      <h3 className="report-minor-heading">Income</h3>
      <div className="sa103-line sa103-line--turnover">
        <span className="sa103-box">9</span>
        <span className="sa103-line__text">
          <span className="sa103-line__label">Turnover</span>
          <span className="sa103-line__explain">{figures.turnoverExplain}</span>
        </span>
        <span className="report-amount">{figures.turnover}</span>
        <span className="sa103-whole">{figures.turnoverWholePounds}</span>
      </div>

      <h3 className="report-minor-heading">Allowable expenses</h3>
      {figures.boxes.map((box) => (
        <div
          key={box.box}
          className={`sa103-line${box.active ? " sa103-line--active" : " sa103-line--muted"}`}
        >
          <span className="sa103-box">{box.box}</span>
          <span className="sa103-line__label">{box.label}</span>
          <span className="report-amount">{box.amount}</span>
          <span className="sa103-whole">{box.wholePounds}</span>
        </div>
      ))}
      {figures.unfiledNote !== null && (
        <p className="report-note sa103-unfiled">{figures.unfiledNote}</p>
      )}
      <div className="sa103-line sa103-line--total">
        <span className="sa103-box">20</span>
        <span className="sa103-line__label">Total allowable expenses</span>
        <span className="report-amount">{figures.totalExpenses}</span>
        <span className="sa103-whole">{figures.totalExpensesWholePounds}</span>
      </div>
      <div
        className={`sa103-line sa103-line--net ${figures.net.loss ? "sa103-line--loss" : "sa103-line--profit"}`}
        data-testid="sa103-net"
      >
        <span className="sa103-box">{figures.net.box}</span>
        <span className="sa103-line__label">{figures.net.label}</span>
        <span className="report-amount">{figures.net.amount}</span>
        <span className="sa103-whole">{figures.net.wholePounds}</span>
      </div>
      <p className="report-note">{figures.wholePoundsNote}</p>

      {figures.mileage !== null && (
        <>
          <h3 className="report-minor-heading">Simplified mileage</h3>
          {figures.mileage.lines.map((line) => (
            <div
              key={line.label}
              className={`sa103-line${line.box ? " sa103-line--allowance" : " sa103-line--plain"}`}
            >
              <span className="sa103-box">{line.box}</span>
              <span className="sa103-line__label">{line.label}</span>
              <span className="report-amount">{line.value}</span>
              <span className="sa103-whole" />
            </div>
          ))}
          <p className="report-note sa103-mileage-note">
            {figures.mileage.rate} {figures.mileage.note}
          </p>
        </>
      )}

      <p className="report-note">
        <strong>Note on turnover:</strong> Box 9 uses cash accounting — it
        counts invoices by the date they were paid, not the date they were
        raised. This may differ from the &ldquo;Paid&rdquo; figure in Income
        Summary above, which groups invoices by the date they were issued.
      </p>
      <p className="report-note">
        Mileage billed to clients is included in turnover (Box 9), not as an
        expense. Capital allowances, goods for own use, and other adjustments
        (Boxes 23–32) are not computed here — consult your accountant if
        applicable.
      </p>

      <hr className="report-rule" />
      <YearClosing
        closing={figures.closing}
        closed={figures.closed !== null}
        label={label}
        reopenText={reopenText}
        onReopenText={onReopenText}
      />
    </>
  );
}

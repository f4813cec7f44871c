import type {
  ClientFormRules,
  CycleFrequency,
  InvoiceCycleForm,
} from "../../api/clients";
import {
  clampDayOfMonth,
  frequencyOptions,
  isDayOfMonthCycle,
  isWeekdayCycle,
  monthNames,
  weekdayNames,
  withFrequency,
} from "./clientFormEdits";
import { FormRow } from "../../components/FormRow";
import { FormSection } from "../../components/FormSection";
import { CalendarReminderControls } from "./CalendarReminderControls";
import { UpcomingInvoiceDates } from "./UpcomingInvoiceDates";

export function InvoiceCycleSection({
  cycle,
  rules,
  clientName,
  readOnly,
  onChange,
}: {
  cycle: InvoiceCycleForm;
  rules: ClientFormRules;
  /** The name as typed, for a reminder added before the client is saved. */
  clientName: string;
  readOnly: boolean;
  onChange: (cycle: InvoiceCycleForm) => void;
}) {
  return (
    <FormSection title="Invoice cycle">
      <div className="form-card">
        <FormRow label="Frequency">
          {(id) => (
            <select
              id={id}
              className="form-input form-select"
              value={cycle.frequency}
              onChange={(event) =>
                onChange(
                  withFrequency(cycle, event.target.value as CycleFrequency),
                )
              }
            >
              {frequencyOptions.map((option) => (
                <option key={option.value} value={option.value}>
                  {option.label}
                </option>
              ))}
            </select>
          )}
        </FormRow>
        {isWeekdayCycle(cycle.frequency) && (
          <FormRow label="Day">
            {(id) => (
              <select
                id={id}
                className="form-input form-select"
                value={cycle.anchorDay}
                onChange={(event) =>
                  onChange({ ...cycle, anchorDay: Number(event.target.value) })
                }
              >
                {weekdayNames.map((day, index) => (
                  <option key={day} value={index}>
                    {day}
                  </option>
                ))}
              </select>
            )}
          </FormRow>
        )}
        {cycle.frequency === "quarterly" && (
          <FormRow label="Start month">
            {(id) => (
              <select
                id={id}
                className="form-input form-select"
                value={cycle.anchorMonth}
                onChange={(event) =>
                  onChange({
                    ...cycle,
                    anchorMonth: Number(event.target.value),
                  })
                }
              >
                {monthNames.map((month, index) => (
                  <option key={month} value={index + 1}>
                    {month}
                  </option>
                ))}
              </select>
            )}
          </FormRow>
        )}
        {isDayOfMonthCycle(cycle.frequency) && (
          <FormRow label="Day of month">
            {(id) => (
              <input
                id={id}
                type="number"
                min={1}
                max={rules.lastDayOfMonth}
                step={1}
                inputMode="numeric"
                className="form-input"
                value={cycle.anchorDay}
                onChange={(event) =>
                  onChange({
                    ...cycle,
                    anchorDay: clampDayOfMonth(event.target.value, rules),
                  })
                }
              />
            )}
          </FormRow>
        )}
      </div>
      {cycle.frequency !== "" && (
        <UpcomingInvoiceDates cycle={cycle}>
          {!readOnly && (
            <CalendarReminderControls
              name={clientName}
              cycle={cycle}
              onChange={onChange}
            />
          )}
        </UpcomingInvoiceDates>
      )}
    </FormSection>
  );
}

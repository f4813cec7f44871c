import { ScreenLayout } from "../../components/ScreenLayout";

export function EditExpenseScreen() {
  return <ScreenLayout title="Edit expense" />;
}

import { ScreenLayout } from "../../components/ScreenLayout";

export function NewExpenseScreen() {
  return <ScreenLayout title="New expense" />;
}

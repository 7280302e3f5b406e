// Self-update: the run, its labels and the shell operations behind it.

export {
  formatUpdateLabel,
  runSelfUpdate,
  type AvailableUpdate,
  type UpdateCheck,
  type UpdateOutcome,
  type UpdateProgress,
} from './selfUpdate';
export {
  runShellSelfUpdate,
  shellRelaunch,
  shellUpdateCheck,
  UPDATE_ANSWER_ERROR,
  UPDATER_PROGRESS_EVENT,
} from './shellUpdater';

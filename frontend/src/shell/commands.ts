// Every command and built-in operation the page sends to the shell, with its arguments and what
// it resolves to. `ShellBridge.invoke` takes its names from here, so a misspelt command or a
// wrong argument is a type error. Failures always reject with the shell's sentence.

/** Arguments of `http_request`. */
export interface HttpRequest {
  method: string;
  url: string;
  body: unknown;
}

/** Result of `http_request`, and of the browser-preview transport. */
export interface HttpResponse {
  status: number;
  body: string;
  contentType: string;
  finalUrl: string;
}

/** What `updater.check` offers; null when nothing newer is there. */
export interface UpdateOffer {
  version: string;
  currentVersion: string;
  notes: string | null;
  pubDate: string | null;
}

type NoArgs = Record<string, never>;

interface Command<Args, Result = null> {
  args: Args;
  result: Result;
}

export interface ShellCommands {
  // The shell's own commands.
  http_request: Command<{ request: HttpRequest }, HttpResponse>;
  open_game_window: Command<NoArgs>;
  open_link_window: Command<{ url: string }>;
  open_external_url: Command<{ url: string }>;
  open_sticky_note: Command<{ noteId: string; alwaysOnTop: boolean }>;
  open_reply_window: Command<{ accessCode: string }>;
  set_window_opacity: Command<{ opacity: number }>;
  close_current_window: Command<NoArgs>;
  show_current_window_when_ready: Command<NoArgs>;
  set_current_window_always_on_top: Command<{ enabled: boolean }>;
  send_desktop_notification: Command<{ title: string; body: string; alertId: string }>;
  native_notification_available: Command<NoArgs, boolean>;

  // Built-in operations.
  'app.version': Command<NoArgs, string>;
  'autostart.is_enabled': Command<NoArgs, boolean>;
  'autostart.enable': Command<NoArgs>;
  'autostart.disable': Command<NoArgs>;
  /** Answers the new subscription's id. */
  'event.listen': Command<{ event: string }, number>;
  'event.unlisten': Command<{ event: string; id: number }>;
  'notification.is_permission_granted': Command<NoArgs, boolean>;
  'notification.request_permission': Command<NoArgs, 'granted' | 'denied'>;
  'opener.open_url': Command<{ url: string }>;
  'process.restart': Command<NoArgs>;
  'secret.get_reply_code': Command<NoArgs, string | null>;
  'secret.set_reply_code': Command<{ code: string }>;
  'secret.delete_reply_code': Command<NoArgs>;
  'updater.check': Command<NoArgs, UpdateOffer | null>;
  'updater.download_and_install': Command<NoArgs>;
  'window.hide': Command<NoArgs>;
  'window.start_dragging': Command<NoArgs>;
  'window.start_resize_dragging': Command<NoArgs>;
}

export type ShellCommand = keyof ShellCommands;
export type CommandArgs<C extends ShellCommand> = ShellCommands[C]['args'];
export type CommandResult<C extends ShellCommand> = ShellCommands[C]['result'];

/** A command without arguments may leave them out; one with arguments must give them. */
export type CommandArgsParam<C extends ShellCommand> = CommandArgs<C> extends NoArgs ? [args?: NoArgs] : [args: CommandArgs<C>];

// Build settings that the page build writes into the script.
declare const __SERVICE_ORIGIN__: string;

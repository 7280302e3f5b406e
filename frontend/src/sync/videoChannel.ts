// The video channel whose videos and live streams the sync rules announce: a build setting.

// Written into the script by the page build; absent when a tool loads the module on its own.
declare const __VIDEO_CHANNEL_ID__: string | undefined;

/** Empty when the build did not set it; then no channel counts. */
export const expectedVideoChannelId: string = typeof __VIDEO_CHANNEL_ID__ === 'string' ? __VIDEO_CHANNEL_ID__.trim() : '';

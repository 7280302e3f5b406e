// The page's client of the companion web service.

export * from './endpoints';
export * from './origin';
export * from './replyCheck';
export * from './transport';
export * from './webGames';
export type * from './wire';

import { describe, expect, it } from 'vitest';
import { createRuntimeStateStore, loadRuntimeState } from './runtimeState';
import { RUNTIME_STATE_STORAGE_KEY } from '../storage/storageKeys';
import { memoryStorage } from '../storage/testing/memoryStorage';

describe('runtime record', () => {
  it('drops fields of the wrong type and keeps the rest', () => {
    const storage = memoryStorage({
      [RUNTIME_STATE_STORAGE_KEY]: JSON.stringify({
        seenShopUpdateIds: ['a', 3, 'b'],
        lastExpeditionId: 42,
        hungerWarningActive: 'yes',
        onAirRooms: { spy: 2, quillet: '1' },
        onAirSeenRoomCodes: { spy: ['AAAAAA', null], freeze: 'BBBBBB', quillet: Array.from({ length: 30 }, (_, i) => `c${i}`) },
        lastAnnouncementId: 'ann-1',
        lastReplyArrivedAt: '5',
        unknownField: true,
      }),
    });
    const state = loadRuntimeState(storage);
    expect(state).toEqual({
      seenShopUpdateIds: ['a', 'b'],
      onAirRooms: { spy: 2 },
      onAirSeenRoomCodes: { spy: ['AAAAAA'], quillet: Array.from({ length: 24 }, (_, i) => `c${i + 6}`) },
      lastAnnouncementId: 'ann-1',
    });
  });

  it('ignores a game named __proto__', () => {
    const storage = memoryStorage({ [RUNTIME_STATE_STORAGE_KEY]: '{"onAirSeenRoomCodes":{"__proto__":["X"],"spy":["Y"]}}' });
    const codes = loadRuntimeState(storage).onAirSeenRoomCodes;
    expect(codes).toEqual({ spy: ['Y'] });
    expect(Object.getPrototypeOf(codes)).toBe(Object.prototype);
  });

  it.each([undefined, 'not json', '[1,2]', '"text"', 'null'])('gives the empty record for %j', (stored) => {
    const storage = memoryStorage(stored === undefined ? {} : { [RUNTIME_STATE_STORAGE_KEY]: stored });
    expect(loadRuntimeState(storage)).toEqual({});
  });

  it('merges patches, removes fields patched to no value and stores the whole record', () => {
    const storage = memoryStorage({
      [RUNTIME_STATE_STORAGE_KEY]: JSON.stringify({ lastAnnouncementId: 'a', lastYoutubeVideoId: 'v' }),
    });
    const store = createRuntimeStateStore(storage);
    store.patchRuntimeState({ hungerWarningActive: true });
    store.patchRuntimeState({ lastAnnouncementId: undefined });
    expect(JSON.parse(storage.getItem(RUNTIME_STATE_STORAGE_KEY) as string)).toEqual({
      lastYoutubeVideoId: 'v',
      hungerWarningActive: true,
    });
    expect(store.state).toEqual({ lastYoutubeVideoId: 'v', hungerWarningActive: true });
  });

  it('keeps the in-memory record current when storage refuses the write', () => {
    const storage = memoryStorage({}, { failWrites: true });
    const store = createRuntimeStateStore(storage);
    expect(() => store.patchRuntimeState({ lastReplyEventId: 'e1' })).not.toThrow();
    expect(store.state).toEqual({ lastReplyEventId: 'e1' });
  });
});

import { describe, expect, it } from 'vitest';
import { MAILBOX_FORMAT_ERROR, parseReplyCheck, REPLY_INFO_ERROR } from './replyCheck';

const NOW = 1_700_000_000_000;

describe('parseReplyCheck', () => {
  it.each([
    ['waiting with a time', { state: 'waiting', expiresAt: 5 }, { state: 'waiting', expiresAt: 5 }],
    ['waiting without a time', { state: 'waiting' }, { state: 'waiting', expiresAt: NOW }],
    ['waiting with a negative time', { state: 'waiting', expiresAt: -1 }, { state: 'waiting', expiresAt: NOW }],
    [
      'a reply',
      { state: 'reply', id: ' m1 ', arrivedAt: 10, reply: '안녕' },
      { state: 'reply', eventId: 'm1', arrivedAt: 10, reply: '안녕' },
    ],
    [
      'a reply without id or text',
      { state: 'reply', arrivedAt: 10, reply: 3 },
      { state: 'reply', eventId: 'legacy-10', arrivedAt: 10, reply: '' },
    ],
    [
      'a reaction with a stamp',
      { state: 'reaction', id: 'r', arrivedAt: 0, stamp: { kind: 'heart' } },
      { state: 'reaction', eventId: 'r', arrivedAt: 0, stamp: { kind: 'heart' } },
    ],
    [
      'a reaction with a blank id and no stamp',
      { state: 'reaction', id: '   ', arrivedAt: 7, stamp: null },
      { state: 'reaction', eventId: 'legacy-7', arrivedAt: 7 },
    ],
  ])('%s', (_name, answer, expected) => {
    expect(parseReplyCheck(answer, NOW)).toEqual(expected);
  });

  it.each([
    ['plain letters', 'x'.repeat(300), 'x'.repeat(200)],
    ['astral characters, in code units', '😀'.repeat(150), '😀'.repeat(100)],
    ['a pair the limit would split', `${'x'.repeat(199)}😀y`, 'x'.repeat(199)],
    ['a pair that ends at the limit', `${'x'.repeat(198)}😀y`, `${'x'.repeat(198)}😀`],
  ])('cuts a long id to 200 UTF-16 code units: %s', (_name, id, expected) => {
    const result = parseReplyCheck({ state: 'reply', id, arrivedAt: 1 }, NOW);
    expect(result.state === 'reply' && result.eventId).toBe(expected);
  });

  it.each([
    ['not an object', 'waiting', MAILBOX_FORMAT_ERROR],
    ['null', null, MAILBOX_FORMAT_ERROR],
    ['an unknown state', { state: 'sent' }, MAILBOX_FORMAT_ERROR],
    ['a mailbox without a list', { state: 'mailbox', messages: {} }, MAILBOX_FORMAT_ERROR],
    ['a reply with a negative time', { state: 'reply', arrivedAt: -1 }, REPLY_INFO_ERROR],
    ['a reply with a text time', { state: 'reply', arrivedAt: '10' }, REPLY_INFO_ERROR],
    ['a reply without a time', { state: 'reply' }, REPLY_INFO_ERROR],
  ])('fails on %s', (_name, answer, message) => {
    expect(() => parseReplyCheck(answer, NOW)).toThrow(message);
  });

  describe('mailbox', () => {
    it('gives the latest message, the first of equal times', () => {
      const result = parseReplyCheck(
        {
          state: 'mailbox',
          messages: [
            { state: 'reply', id: 'early', arrivedAt: 1, reply: 'a' },
            { state: 'reaction', id: 'late-1', arrivedAt: 9 },
            { state: 'reply', id: 'late-2', arrivedAt: 9, reply: 'b' },
            { state: 'waiting', expiresAt: 100 },
          ],
        },
        NOW,
      );
      expect(result).toEqual({ state: 'reaction', eventId: 'late-1', arrivedAt: 9 });
    });

    it('waits until the largest expiry when only waiting records came', () => {
      const answer = {
        state: 'mailbox',
        messages: [{ state: 'waiting', expiresAt: 50 }, { state: 'waiting', expiresAt: 'soon' }, 'junk', { expiresAt: 70 }],
      };
      expect(parseReplyCheck(answer, NOW)).toEqual({ state: 'waiting', expiresAt: 70 });
      expect(parseReplyCheck({ state: 'mailbox', messages: [] }, NOW)).toEqual({ state: 'waiting', expiresAt: NOW });
    });

    it('skips a malformed message instead of hiding the replies after it', () => {
      const answer = {
        state: 'mailbox',
        messages: [
          { state: 'reply', id: 'broken', arrivedAt: 'yesterday' },
          { state: 'reply', id: 'good', arrivedAt: 5, reply: '답장' },
        ],
      };
      expect(parseReplyCheck(answer, NOW)).toEqual({ state: 'reply', eventId: 'good', arrivedAt: 5, reply: '답장' });
    });

    it('fails when every message is malformed', () => {
      const answer = {
        state: 'mailbox',
        messages: [
          { state: 'reply', arrivedAt: null },
          { state: 'waiting', expiresAt: 9 },
        ],
      };
      expect(() => parseReplyCheck(answer, NOW)).toThrow(REPLY_INFO_ERROR);
    });
  });
});

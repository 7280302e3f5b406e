import { describe, expect, it } from 'vitest';
import { bootRoute } from './bootRoute';

const id64 = 'a'.repeat(64);
const id65 = 'a'.repeat(65);

describe('bootRoute', () => {
  it.each([
    ['', '', { view: 'main' }],
    ['#sticky/abc-123', '', { view: 'sticky', noteId: 'abc-123' }],
    ['#sticky/Memo-AB12', '', { view: 'sticky', noteId: 'Memo-AB12' }],
    [`#sticky/${id64}`, '', { view: 'sticky', noteId: id64 }],
    ['#sticky/', '', { view: 'invalid-sticky' }],
    [`#sticky/${id65}`, '', { view: 'invalid-sticky' }],
    ['#sticky/a_b', '', { view: 'invalid-sticky' }],
    ['#sticky/a%20b', '', { view: 'invalid-sticky' }],
    ['#sticky/abc/def', '', { view: 'invalid-sticky' }],
    // The address of the widget may carry other fragments.
    ['#sticky', '', { view: 'main' }],
    ['#settings', '', { view: 'main' }],
    ['', '?view=sticky&noteId=x1', { view: 'sticky', noteId: 'x1' }],
    ['', '?view=sticky', { view: 'main' }],
    ['', '?view=sticky&noteId=', { view: 'main' }],
    ['', '?noteId=x1', { view: 'main' }],
    ['', '?view=sticky&noteId=a_b', { view: 'invalid-sticky' }],
    // The fragment wins over the preview query.
    ['#sticky/from-hash', '?view=sticky&noteId=from-query', { view: 'sticky', noteId: 'from-hash' }],
    ['#sticky/', '?view=sticky&noteId=x1', { view: 'invalid-sticky' }],
  ])('hash %j, query %j', (hash, search, expected) => {
    expect(bootRoute({ hash, search })).toEqual(expected);
  });
});

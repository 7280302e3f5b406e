import { renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { EarlyCatalogPollGate, useEarlyCatalogPoll } from './earlyCatalogPoll';
import { defaultEquipment } from './equipment';
import type { AvatarEquipment, AvatarPalette } from './types';

const unknownColour: AvatarEquipment = { ...defaultEquipment(), hairColor: 'custom-x' };

describe('early catalogue poll', () => {
  it('asks once per equipment with an unknown item, counting only accepted requests', () => {
    const gate = new EarlyCatalogPollGate();
    let answer = false;
    let asked = 0;
    const request = () => {
      asked += 1;
      return answer;
    };
    expect(gate.check(defaultEquipment(), [], [], request)).toBe(false);
    expect(asked).toBe(0);

    // Refused while a run is in flight: asked again at the next change.
    expect(gate.check(unknownColour, [], [], request)).toBe(false);
    answer = true;
    expect(gate.check({ ...unknownColour }, [], [], request)).toBe(true);
    expect(gate.check({ ...unknownColour }, [], [], request)).toBe(false);
    expect(asked).toBe(2);

    // Another equipment with an unknown item gets its own request.
    expect(gate.check({ ...unknownColour, lens: 'custom-y' }, [], [], request)).toBe(true);
    expect(asked).toBe(3);
  });

  it('runs when the equipment or the catalogue lists change', () => {
    let asked = 0;
    const request = () => {
      asked += 1;
      return false;
    };
    const palettes: AvatarPalette[] = [];
    const assets: never[] = [];
    const { rerender } = renderHook((props) => useEarlyCatalogPoll(props.equipment, assets, props.palettes, request), {
      initialProps: { equipment: unknownColour, palettes },
    });
    expect(asked).toBe(1);
    rerender({ equipment: unknownColour, palettes });
    expect(asked).toBe(1);
    rerender({ equipment: unknownColour, palettes: [{ kind: 'lens', id: 'x' }] });
    expect(asked).toBe(2);
    rerender({ equipment: unknownColour, palettes: [{ kind: 'hair', id: 'custom-x' }] });
    expect(asked).toBe(2);
  });
});

// What one community sync changes: worn items, growth clock, room background, the estimate of
// the service's clock, and the pet and hunger alerts.
import { normalizeEquipment } from '../avatar/equipment';
import type { AvatarEquipment, GrowthClock } from '../avatar/types';
import { isKnownBackground, validateBackgroundCatalog, type BackgroundCatalog } from '../background/catalog';
import { SERVICE_FORMAT_ERROR } from '../service/transport';
import type { RuntimeState, RuntimeStatePatch } from './runtimeState';
import { hungerAlert, petAlert, type RaisedAlert } from './alertTable';
import { isFiniteNumber, isRecord } from '../util/records';

export const HUNGER_WARNING_AT = 20;
export const HUNGER_REARM_AT = 35;

export interface CommunityOutcome {
  /** Absent when the answer carries no worn items. */
  equipped?: AvatarEquipment;
  growthClock: GrowthClock;
  /** A newly accepted catalogue, to show and to store. */
  backgroundCatalog?: BackgroundCatalog;
  /** Set only when the catalogue in force knows it. */
  backgroundId?: string;
  serverNow: number;
  serverClockOffsetMs: number;
  patch: RuntimeStatePatch;
  alerts: RaisedAlert[];
  /** The hunger warning shows the sad face, also while its category is off. */
  sad: boolean;
}

/**
 * Applies the community rules to one answer. Throws, changing nothing, when the answer lacks its
 * game state or carries a clock that is not a finite number: storing NaN there would freeze the
 * growth stage and the background phase until the next good answer.
 */
export function communityRules(
  answer: unknown,
  backgroundAnswer: unknown,
  runtime: RuntimeState,
  lastValidCatalog: BackgroundCatalog,
  now: number,
  origin?: string,
): CommunityOutcome {
  if (!isRecord(answer) || !isRecord(answer.gameState)) throw new Error(SERVICE_FORMAT_ERROR);
  const { gameState } = answer;
  if (!isFiniteNumber(answer.serverNow)) throw new Error(SERVICE_FORMAT_ERROR);
  if (!isFiniteNumber(gameState.cycleStartedAt) || !isFiniteNumber(gameState.clockOffsetMs)) {
    throw new Error(SERVICE_FORMAT_ERROR);
  }
  const serverNow = answer.serverNow;

  const outcome: CommunityOutcome = {
    growthClock: { cycleStartedAt: gameState.cycleStartedAt, clockOffsetMs: gameState.clockOffsetMs },
    serverNow,
    serverClockOffsetMs: serverNow - now,
    patch: {},
    alerts: [],
    sad: false,
  };
  if (gameState.equipped) outcome.equipped = normalizeEquipment(gameState.equipped);

  const accepted = validateBackgroundCatalog(backgroundAnswer) ?? validateBackgroundCatalog(answer.backgroundCatalog);
  if (accepted) outcome.backgroundCatalog = accepted;
  if (isKnownBackground(gameState.backgroundId, accepted ?? lastValidCatalog)) {
    outcome.backgroundId = gameState.backgroundId as string;
  }

  const pet = isRecord(gameState.pet) ? gameState.pet : null;
  const expedition = pet && isRecord(pet.expedition) ? pet.expedition : null;
  if (
    expedition &&
    expedition.claimedAt === null &&
    isFiniteNumber(expedition.endsAt) &&
    expedition.endsAt <= serverNow &&
    expedition.id !== runtime.lastExpeditionId
  ) {
    const id = String(expedition.id);
    const name = pet?.name === null || pet?.name === undefined ? '펫' : String(pet.name);
    outcome.patch.lastExpeditionId = id;
    outcome.alerts.push(petAlert(id, name, now, origin));
  }

  const fullness = gameState.fullness;
  if (isFiniteNumber(fullness)) {
    if (fullness <= HUNGER_WARNING_AT && !runtime.hungerWarningActive) {
      outcome.patch.hungerWarningActive = true;
      outcome.sad = true;
      outcome.alerts.push(hungerAlert(now, origin));
    } else if (fullness >= HUNGER_REARM_AT && runtime.hungerWarningActive) {
      outcome.patch.hungerWarningActive = false;
    }
  }
  return outcome;
}

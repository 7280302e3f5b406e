// The avatar's tap lines: the built-in ones, joined once by the service's dialogue when it comes.

import { useEffect, useState } from 'react';
import { BUILT_IN_LINES, idleLinesFromDialogue } from '../bubble/speechLines';
import { fetchDialogue } from '../service/endpoints';
import type { ShellBridge } from '../shell/bridge';

export function useIdleLines(bridge: ShellBridge | null): readonly string[] {
  const [idleLines, setIdleLines] = useState<readonly string[]>(BUILT_IN_LINES);
  useEffect(() => {
    let current = true;
    fetchDialogue(bridge).then(
      (answer) => {
        if (current) setIdleLines(idleLinesFromDialogue(answer?.entries));
      },
      () => undefined,
    );
    return () => {
      current = false;
    };
  }, [bridge]);
  return idleLines;
}

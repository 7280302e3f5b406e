// The alert history panel ("알림 보관함"): the last 7 days, newest first, with read marks,
// following, deleting and marking the general alerts read.
import { useMemo } from 'react';
import { useSteadyNow } from '../util/useSteadyNow';
import { ALERT_KIND_LABEL, alertWindowSteps, pruneAlerts, waitsForUser, type Alert } from './alertModel';

export interface NotificationCenterProps {
  alerts: readonly Alert[];
  onAlertClick: (alert: Alert) => void;
  onMarkAllRead: () => void;
  onDeleteAlert: (alert: Alert) => void;
  onDeleteAll: () => void;
  onClose: () => void;
  /** The clock; the local clock unless a test gives another. */
  now?: () => number;
}

const timeFormat = new Intl.DateTimeFormat('ko-KR', {
  month: '2-digit',
  day: '2-digit',
  hour: '2-digit',
  minute: '2-digit',
  hourCycle: 'h23',
});

export function formatAlertTime(createdAt: number): string {
  return timeFormat.format(new Date(createdAt));
}

export function NotificationCenter({
  alerts,
  onAlertClick,
  onMarkAllRead,
  onDeleteAlert,
  onDeleteAll,
  onClose,
  now = Date.now,
}: NotificationCenterProps) {
  // The list moves on when an alert passes out of the seven days, not with every tick.
  const steps = useMemo(() => alertWindowSteps(alerts), [alerts]);
  const at = useSteadyNow(steps, now);
  const shown = pruneAlerts(alerts, at);
  const unread = shown.filter((alert) => alert.readAt === null);
  const generalUnread = unread.some((alert) => !waitsForUser(alert));

  return (
    <section className="notification-center" aria-label="최근 알림 보관함">
      <header className="notification-center__header">
        <h2>알림 보관함</h2>
        {unread.length > 0 && (
          <span className="notification-center__badge" role="status" aria-label={`읽지 않은 알림 ${unread.length}개`}>
            {unread.length}
          </span>
        )}
        <div className="notification-center__actions">
          <button
            type="button"
            aria-label="확인이 필요한 답장과 할 일을 제외한 알림 모두 읽음"
            disabled={!generalUnread}
            onClick={onMarkAllRead}
          >
            일반 알림 읽음
          </button>
          <button type="button" className="notification-center__delete-all" disabled={shown.length === 0} onClick={onDeleteAll}>
            전체 삭제
          </button>
          <button type="button" aria-label="알림 보관함 닫기" onClick={onClose}>
            ×
          </button>
        </div>
      </header>
      {shown.length === 0 ? (
        <p className="notification-center__empty" role="status">
          최근 7일 동안 도착한 알림이 없어요.
        </p>
      ) : (
        <ol className="notification-center__list" aria-label="최근 7일 알림 목록">
          {shown.map((alert) => {
            const isUnread = alert.readAt === null;
            const label = ALERT_KIND_LABEL[alert.kind];
            return (
              <li key={alert.id} data-read={isUnread ? 'false' : 'true'}>
                <button
                  type="button"
                  className="notification-center__item"
                  aria-label={`${label}: ${alert.title}${isUnread ? ', 읽지 않음' : ''}`}
                  onClick={() => onAlertClick(alert)}
                >
                  <span className="notification-center__kind">
                    {isUnread && <span aria-hidden="true">● </span>}
                    {label}
                  </span>
                  <strong>{alert.title}</strong>
                  {alert.body !== '' && <span>{alert.body}</span>}
                  <time dateTime={new Date(alert.createdAt).toISOString()}>{formatAlertTime(alert.createdAt)}</time>
                </button>
                <button
                  type="button"
                  className="notification-center__delete"
                  aria-label={`${alert.title} 알림 삭제`}
                  title="알림 삭제"
                  onClick={() => onDeleteAlert(alert)}
                >
                  ×
                </button>
              </li>
            );
          })}
        </ol>
      )}
    </section>
  );
}

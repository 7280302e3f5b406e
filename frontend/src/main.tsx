import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './styles/base.css';

function DesktopPage() {
  return <div className="desktop-root" data-page-ready="true" />;
}

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <DesktopPage />
    </StrictMode>,
  );
}

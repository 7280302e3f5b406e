import './styles/index.css';
import { bootPage } from './main/boot';
import { mainFeatures } from './main/features';
import { createShellBridge, hasShellBridge } from './shell/bridge';

bootPage({
  address: window.location,
  root: document.getElementById('root'),
  documentElement: document.documentElement,
  bridge: hasShellBridge() ? createShellBridge() : null,
  features: mainFeatures,
});

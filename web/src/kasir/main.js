// Cashier page entry module.
import { VERSI_WEB } from '../pil/index.js';

document.documentElement.dataset.versi = VERSI_WEB;

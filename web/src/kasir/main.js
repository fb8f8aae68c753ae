// Cashier page entry module.
import { VERSI_WEB, aturKunciToken, pasangTata, pantauTemaSistem } from '../pil/index.js';

document.documentElement.dataset.versi = VERSI_WEB;
pasangTata();
pantauTemaSistem();
aturKunciToken('token');
// The sign-in, shift and sale screens draw into #app; until then the boot
// box of the page stays in view.

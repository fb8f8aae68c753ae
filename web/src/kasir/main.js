// Cashier page entry module.
import { mulaiHalaman } from '../pil/index.js';

// The sign-in, shift and sale screens draw into #app; until then the boot
// box of the page stays in view.
void mulaiHalaman('token');

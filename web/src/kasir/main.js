// Cashier page entry module.
import { mulaiCekPembaruan, mulaiHalaman } from '../pil/index.js';

// The sign-in, shift and sale screens draw into #app; until then the boot
// box of the page stays in view.
async function mulai() {
  if (!(await mulaiHalaman('token'))) return;
  // Inside the Windows shell: look for a new version now and every 30 minutes.
  mulaiCekPembaruan();
}

void mulai();

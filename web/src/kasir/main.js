// Cashier page entry module.
import {
  VERSI_WEB,
  aturKunciToken,
  jadiError,
  pasangTata,
  pantauTemaSistem,
  siapkanPlatform,
  tampilkanGagalBoot,
} from '../pil/index.js';

document.documentElement.dataset.versi = VERSI_WEB;
pasangTata();
pantauTemaSistem();
aturKunciToken('token');

async function mulai() {
  // Inside the shell every store-server request must go through its bridge,
  // so nothing may ask the server before this.
  try {
    await siapkanPlatform();
  } catch (e) {
    console.error(e);
    tampilkanGagalBoot(jadiError(e).message);
    return;
  }
  // The sign-in, shift and sale screens draw into #app; until then the boot
  // box of the page stays in view.
}

void mulai();

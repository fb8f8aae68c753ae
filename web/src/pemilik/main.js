// Owner pages entry module.
import {
  VERSI_WEB,
  aturKunciToken,
  jadiError,
  pasangTata,
  pantauTemaSistem,
  siapkanPlatform,
  tampilkanGagalBoot,
} from '../pil/index.js';
// The owner pages share receipts and balance reminders; they carry the link
// builder with the page (the cashier page loads it only when asked).
import '../whatsapp/index.js';

document.documentElement.dataset.versi = VERSI_WEB;
pasangTata();
pantauTemaSistem();
aturKunciToken('admin_token');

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
  // The owner console draws into #app; until then the boot box of the page
  // stays in view.
}

void mulai();

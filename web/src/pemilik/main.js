// Owner pages entry module.
import { mulaiHalaman } from '../pil/index.js';
// The owner pages share receipts and balance reminders; they carry the link
// builder with the page (the cashier page loads it only when asked).
import '../whatsapp/index.js';

// The owner console draws into #app; until then the boot box of the page
// stays in view.
void mulaiHalaman('admin_token');

// Owner pages entry module.
import { VERSI_WEB } from '../pil/index.js';
import { aturKunciToken } from '../pil/api.js';
import { pasangTata } from '../pil/tata.js';
import { pantauTemaSistem } from '../pil/tema.js';

document.documentElement.dataset.versi = VERSI_WEB;
pasangTata();
pantauTemaSistem();
aturKunciToken('admin_token');
// The owner console draws into #app; until then the boot box of the page
// stays in view.

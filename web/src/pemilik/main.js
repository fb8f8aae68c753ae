// Owner pages entry module.
import { VERSI_WEB, aturKunciToken, pasangTata, pantauTemaSistem } from '../pil/index.js';

document.documentElement.dataset.versi = VERSI_WEB;
pasangTata();
pantauTemaSistem();
aturKunciToken('admin_token');
// The owner console draws into #app; until then the boot box of the page
// stays in view.

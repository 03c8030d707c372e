#include "web/client_assets.h"

namespace web {

// The stylesheet of every page: a 10-point font, absolutely placed
// controls, the grid, the lock while a request is under way, the message
// box and the notifications.
std::string_view clientStyleText() {
    return R"CSS(*{box-sizing:border-box}
html,body{margin:0;padding:0}
body{font-family:Arial,Helvetica,sans-serif;font-size:10pt;color:#000;background:#fff}
button,input,select,textarea{font:inherit;margin:0}
.tx-page{position:relative;height:100vh}
.tx-region{overflow:hidden}
.tx-label{white-space:nowrap;overflow:hidden}
.tx-button{border:1px solid #adadad;border-radius:2px;color:#000;padding:0 4px;cursor:pointer;white-space:nowrap;overflow:hidden}
.tx-button:hover:enabled{border-color:#0078d7}
.tx-button:focus-visible{outline:1px dotted #000;outline-offset:-4px}
.tx-button:disabled{color:#6d6d6d;cursor:default}
.tx-input{border:1px solid #7a7a7a;padding:1px 3px;background:#fff;color:#000}
.tx-input:disabled{background:#f0f0f0;color:#6d6d6d}
textarea.tx-input{resize:none}
.tx-link{text-decoration:underline;cursor:pointer;white-space:nowrap;overflow:hidden}
.tx-link.tx-off{color:#6d6d6d;cursor:default}
.tx-text{overflow:hidden;white-space:nowrap;padding:1px 3px}
.tx-text.tx-multiline{white-space:normal}
.tx-grid{overflow:auto}
.tx-grid table{font-size:10pt}
.tx-grid caption{text-align:left;padding:2px}
.tx-grid th{text-align:center;vertical-align:middle;white-space:nowrap}
.tx-grid td{text-align:left;vertical-align:middle;white-space:nowrap}
.tx-grid .tx-ind{width:12px}
#tx-lock{display:none;position:fixed;inset:0;z-index:1000;cursor:wait}
.tx-busy #tx-lock{display:block}
dialog.tx-box{min-width:280px;max-width:80vw;border:1px solid #6d6d6d;padding:16px 20px;background:#fff;box-shadow:0 4px 16px rgba(0,0,0,.3)}
dialog.tx-box::backdrop{background:rgba(0,0,0,.3)}
.tx-box-text{margin:0 0 16px;overflow-wrap:anywhere}
.tx-box-buttons{text-align:center}
.tx-box-ok{min-width:75px;height:25px;background:#f0f0f0}
#tx-notes{position:fixed;top:12px;right:12px;z-index:1100;display:flex;flex-direction:column;gap:8px}
.tx-note{background:#fffbe6;border:1px solid #b8a24a;padding:10px 14px;box-shadow:0 2px 8px rgba(0,0,0,.25);cursor:pointer;max-width:360px}
)CSS";
}

}  // namespace web

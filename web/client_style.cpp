/*
 * Hands out one fixed raw string literal, so every call returns a view of the same static text and
 * nothing needs freeing. The classes it styles are the tx- classes that the controls set in their
 * fill methods: tx-button from Button, tx-text for a read-only DataEdit, and tx-grid, tx-cur,
 * tx-ind, tx-keep and tx-narrow-pick from DataGrid. A change to a class name there needs the same
 * change here, or the control loses its look. The narrow rules all sit in a single media query at
 * the end, so they override the wide rules above them.
 */
#include "web/client_assets.h"

namespace web {

// The stylesheet of every page: a 10-point font, absolutely placed
// controls, the grid, the lock while a request is under way, the message
// box and the notifications. Below 800 CSS pixels (phones) the placed
// layout gives way to one column: every container stacks its controls in
// their narrow order, entries and buttons grow to touch size, and a grid
// with columns kept for narrow screens hides the others.
std::string_view clientStyleText() {
    // The 799.98px bound keeps exactly 800 pixels on the wide layout. .tx-hidden and
    // .tx-narrow-only shrink an element to one clipped pixel instead of display:none, so it stays
    // in the document. The narrow block frees tx-narrow-only again, turns off the absolute
    // placement with !important, and sizes pictures through the --tx-narrow-height variable. In a
    // grid marked tx-narrow-pick, narrow screens hide every header and data cell that lacks
    // tx-keep or tx-ind. Any element carrying tx-busy shows #tx-lock over the whole window.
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
.tx-grid td,.tx-grid th{height:25px}
.tx-hidden,.tx-narrow-only{position:absolute!important;width:1px!important;height:1px!important;margin:-1px;padding:0;border:0;overflow:hidden;clip-path:inset(50%);white-space:nowrap}
#tx-lock{display:none;position:fixed;inset:0;z-index:1000;cursor:wait}
.tx-busy #tx-lock{display:block}
dialog.tx-box{min-width:280px;max-width:80vw;border:1px solid #6d6d6d;padding:16px 20px;background:#fff;box-shadow:0 4px 16px rgba(0,0,0,.3)}
dialog.tx-box::backdrop{background:rgba(0,0,0,.3)}
.tx-box-text{margin:0 0 16px;overflow-wrap:anywhere}
.tx-box-buttons{text-align:center}
.tx-box-ok{min-width:75px;height:25px;background:#f0f0f0}
#tx-notes{position:fixed;top:12px;right:12px;z-index:1100;display:flex;flex-direction:column;gap:8px}
.tx-note{background:#fffbe6;border:1px solid #b8a24a;padding:10px 14px;box-shadow:0 2px 8px rgba(0,0,0,.25);cursor:pointer;max-width:360px}
@media (max-width:799.98px){
body{font-size:16px}
.tx-page{display:flex;flex-direction:column;height:auto;min-width:0!important;min-height:0!important}
.tx-page>*,.tx-region>*{position:static!important;width:auto!important;height:auto!important;max-width:100%}
.tx-page>.tx-hidden{position:absolute!important;width:1px!important;height:1px!important}
.tx-region{display:flex;flex-wrap:wrap;align-items:center;gap:8px;padding:8px;overflow:visible}
.tx-region>*{flex:1 1 100%;min-width:0}
.tx-region>.tx-button{flex:1 1 auto}
.tx-region>.tx-frame,div.tx-picture:empty{display:none}
.tx-narrow-only{position:static!important;width:auto!important;height:auto!important;margin:0;clip-path:none;overflow:visible;white-space:normal}
.tx-label{white-space:normal;font-weight:bold}
.tx-button{min-width:44px;min-height:44px;padding:4px 12px;white-space:normal}
.tx-input{min-height:44px;font-size:16px;padding:4px 6px}
textarea.tx-input{min-height:88px}
.tx-link{display:flex;align-items:center;min-height:44px;white-space:normal;overflow-wrap:anywhere}
.tx-text{white-space:normal;overflow-wrap:anywhere;min-height:1.5em}
.tx-page img{width:auto!important;height:var(--tx-narrow-height,auto)!important;max-width:100%;object-fit:contain}
.tx-region>img{flex:0 0 auto}
.tx-grid{overflow-x:auto}
.tx-grid table{width:100%;font-size:14px}
.tx-grid td,.tx-grid th{width:auto!important;height:auto;white-space:normal;overflow-wrap:break-word}
.tx-grid th{font-size:12px;overflow-wrap:anywhere}
.tx-narrow-pick :is(th,td):not(.tx-keep,.tx-ind){display:none}
.tx-grid a{display:flex;align-items:center;min-width:44px;min-height:44px}
#tx-notes{left:12px}
.tx-note{max-width:none}
}
)CSS";
}

}  // namespace web

// Paging through the result list: the page size and the eight moves. The
// result list is fetched lazily; only the moves whose target depends on the
// number of rows make it fetch more than the rows they pass.
#include <algorithm>
#include <string>

#include "pages/main_unit.h"
#include "server/user_session.h"
#include "web/controls/button.h"
#include "web/controls/combo_box.h"
#include "web/controls/data_grid.h"
#include "web/controls/region.h"

namespace pages {

namespace {

// min(R + distance, C - N), the forward moves' target, without fetching the
// whole list when it is long enough: the clamp to C - N matters only when
// fewer than R + distance + N rows exist.
int forwardTarget(db::Query& list, int distance, int pageSize) {
    int target = list.recNo() + distance;
    if (list.hasRow(target + pageSize)) return target;
    return std::min(target, list.recordCount() - pageSize);
}

}  // namespace

int TfrmBuchliste::pageSize() const {
    return std::stoi(iwComboLines->text());
}

void TfrmBuchliste::storeBookID() {
    server::sessionOf(session()).BookID = DataSource1.dataSet().fieldByName("ID").asInteger();
}

std::optional<std::int32_t> TfrmBuchliste::currentTitleId() {
    db::Query& list = DataSource1.dataSet();
    if (!list.isOpen() || list.recNo() == 0) return std::nullopt;
    return list.fieldByName("ID").asInteger();
}

// Makes row t current by stepping forward from the first row (no step for
// t <= 1; the rows up to t are fetched, no further).
void TfrmBuchliste::stepFromFirst(int t) {
    db::Query& list = DataSource1.dataSet();
    list.first();
    if (t > 1) list.moveTo(t);
    storeBookID();
}

void TfrmBuchliste::btnStartClick() {
    // Straight to the first row: a detour over the last row would fetch the
    // whole list for nothing.
    DataSource1.dataSet().first();
    storeBookID();
}

void TfrmBuchliste::btnBack50Click() {
    stepFromFirst(std::max(0, DataSource1.dataSet().recNo() - 5 * pageSize()));
}

void TfrmBuchliste::btnBack10Click() {
    stepFromFirst(std::max(0, DataSource1.dataSet().recNo() - pageSize()));
}

void TfrmBuchliste::btnBackClick() {
    DataSource1.dataSet().prior();
    storeBookID();
}

void TfrmBuchliste::btnNextClick() {
    DataSource1.dataSet().next();
    storeBookID();
}

void TfrmBuchliste::btnNext10Click() {
    stepFromFirst(forwardTarget(DataSource1.dataSet(), pageSize(), pageSize()));
}

void TfrmBuchliste::btnNext50Click() {
    // Clamped to C - N like the short move, not to C - 5N.
    stepFromFirst(forwardTarget(DataSource1.dataSet(), 5 * pageSize(), pageSize()));
}

void TfrmBuchliste::btnEndClick() {
    // The last row, then back a fixed 9 rows whatever the page size.
    db::Query& list = DataSource1.dataSet();
    list.last();
    for (int i = 0; i < 9; ++i) list.prior();
    storeBookID();
}

void TfrmBuchliste::iwComboLinesChange() {
    const std::string text = iwComboLines->text();
    const int n = std::stoi(text);
    const std::string fiveTimes = std::to_string(5 * n);
    btnBack50->setCaption("<<" + fiveTimes);
    btnBack10->setCaption("<" + text);
    btnNext10->setCaption(text + ">");
    btnNext50->setCaption(fiveTimes + ">>");
    IWDBGrid1->setRowLimit(n);
    ZQuery1.setBlockSize(n);
    IWDBGrid1->setHeight(25 * n + IWRegion1->height() + IWRegion3->height());
}

}  // namespace pages

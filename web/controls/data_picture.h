#pragma once

#include <string>

#include "web/controls/picture_control.h"

namespace web {

class FieldSource;

// A picture read from a field of a field source's current record.
class DataPicture : public PictureControl {
  public:
    DataPicture(Container& parent, std::string name);

    void bind(FieldSource& source, std::string field);

    std::optional<Picture> picture() const override;

  private:
    FieldSource* source_ = nullptr;
    std::string field_;
};

}  // namespace web

#include "menu/SchemePicture.h"

#include "garage/storeE.h"
#include "garage/storeF.h"
#include "garage/storeL.h"

namespace game {

void SchemePicture::describe(platform::ComponentTypeBuilder<SchemePicture>& t) {
    t.field("mode", &SchemePicture::mode).field("pictures", &SchemePicture::pictures);
}

void SchemePicture::on_enable() {
    const int scheme = mode == "F"   ? storeF::F
                       : mode == "L" ? storeL::L
                       : mode == "E" ? storeE::E
                                     : -1;
    // A scheme without a picture (none is out of 0..2 in play) keeps the one the tile has.
    get<platform::Image>()->set_texture(pictures[scheme]);
}

}  // namespace game

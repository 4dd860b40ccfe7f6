// The game's additions to emscripten's JavaScript library.
mergeInto(LibraryManager.library, {
  // SDL sizes the canvas by the device's pixel ratio. Past 2 a phone's screen shows no more
  // detail to a player at arm's length, and a ratio of 3 would draw more than twice the pixels
  // of 2: the canvas stops at 2.
  emscripten_get_device_pixel_ratio__sig: 'd',
  emscripten_get_device_pixel_ratio: function () {
    var ratio = (typeof devicePixelRatio == 'number' && devicePixelRatio) || 1.0;
    return Math.min(ratio, 2);
  },
});

// The page's side of playing offline, run before the program starts: it registers the service
// worker (zul-sw.js), which keeps this build's files for a visit without a network. A page opened
// where service workers are not allowed (from file:, or in a browser that has none) plays as
// before, online only; a refused registration is named in the browser's console.
if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
  navigator.serviceWorker.register('zul-sw.js').catch(function (error) {
    console.warn('ZUL cannot play offline here: ' + (error && error.message));
  });
}

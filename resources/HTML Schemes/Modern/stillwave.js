/* The "Modern" scheme's picture refresh: every Refresh_Interval seconds (the page's
   data-refresh) a fresh copy of the picture is fetched in the background and shown once it has
   arrived, so the page itself never reloads. Without script the page reloads itself instead
   (its noscript refresh). */
(function () {
  "use strict";

  var picture = document.getElementById("webcam");
  if (!picture) {
    return;
  }
  var body = document.body;
  var seconds = parseInt(body.getAttribute("data-refresh"), 10);
  if (!(seconds > 0)) {
    seconds = 30;
  }
  var address = picture.getAttribute("src");
  var badge = document.getElementById("badge");
  var badgeText = document.getElementById("badge-text");
  var status = document.getElementById("status");
  var meter = document.getElementById("meter");
  var timer = 0;

  var background = body.getAttribute("data-background");
  if (background) {
    body.style.backgroundImage = "url(\"" + encodeURI(background) + "\")";
  }

  function timeNow() {
    return new Date().toLocaleTimeString([], { hour: "2-digit", minute: "2-digit", second: "2-digit" });
  }

  function show(live, text) {
    badge.classList.toggle("offline", !live);
    badgeText.textContent = live ? "Live" : "Offline";
    status.textContent = text;
  }

  function startMeter() {
    meter.style.transition = "none";
    meter.style.width = "0";
    void meter.offsetWidth;  // the reset takes effect before the next run starts
    meter.style.transition = "width " + seconds + "s linear";
    meter.style.width = "100%";
  }

  function schedule() {
    window.clearTimeout(timer);
    timer = window.setTimeout(refresh, seconds * 1000);
    startMeter();
  }

  function refresh() {
    if (document.hidden) {
      schedule();  // nobody looks: fetch again once the page is seen
      return;
    }
    var next = new Image();
    next.onload = function () {
      picture.src = next.src;
      show(true, "Updated at " + timeNow());
      schedule();
    };
    next.onerror = function () {
      show(false, "The picture could not be loaded at " + timeNow() + "; trying again.");
      schedule();
    };
    next.src = address + (address.indexOf("?") < 0 ? "?" : "&") + "t=" + Date.now();
  }

  document.addEventListener("visibilitychange", function () {
    if (!document.hidden) {
      refresh();
    }
  });

  show(true, "Updated at " + timeNow());
  schedule();
})();

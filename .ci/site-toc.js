/* The table of contents ("On this page") of the site's pages, served with
   the site (see .ci/site-assets.R): pkgdown's pages call Toc.init() with the
   page's headings and fill nav#toc. Second-level headings nest under the
   heading before them, as pkgdown's stylesheet expects; a heading marked
   data-toc-skip, or without an id of its own or of its section, is left out. */
window.Toc = {
  init: function (opts) {
    var $nav = opts.$nav;
    if (!$nav || !$nav.length) return;
    var $top = $('<ul class="nav navbar-nav"></ul>');
    var $last = null;
    var topLevel = null;
    opts.$scope.each(function () {
      var $h = $(this);
      if ($h.is('[data-toc-skip]')) return;
      var id = this.id || $h.parent('.section, section').attr('id');
      if (!id) return;
      var level = parseInt(this.tagName.substring(1), 10);
      if (topLevel === null) topLevel = level;
      if (level > topLevel + 1) return;
      var $copy = $h.clone();
      $copy.find('.anchor, .anchor-section').remove();
      var $item = $('<li class="nav-item"></li>').append(
        $('<a class="nav-link"></a>').attr('href', '#' + id).text($.trim($copy.text())));
      if (level === topLevel || $last === null) {
        $top.append($item);
        $last = $item;
      } else {
        var $sub = $last.children('ul');
        if (!$sub.length) $sub = $('<ul class="nav navbar-nav"></ul>').appendTo($last);
        $sub.append($item);
      }
    });
    $nav.append($top);
  }
};

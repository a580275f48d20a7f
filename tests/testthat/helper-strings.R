latin1 <- function(x) iconv(x, "UTF-8", "latin1")

# A list of the objects R users pass by mistake.
odd_objects <- function() {
  list(
    NULL = NULL,
    list = list(1, "a"),
    environment = new.env(),
    `function` = function(x) x,
    formula = y ~ x,
    call = quote(f(x))
  )
}
